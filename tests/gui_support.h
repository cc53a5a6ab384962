// Helpers for the in-process GUI tests: answering modal boxes and dialogs the
// way a person would, and working in a scratch folder.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Once the next modal widget is up, hands it to answer (which must close it).
// Polls, since the modal loop starts only after the call that opens it.
// A watch left over from a test that has ended gives up, so it can never
// answer a later test's box with the state of one that is gone.
inline void whenModal(std::function<void(QWidget*)> answer, int attempts = 200)
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QTimer::singleShot(10, [answer, attempts, test] {
        if (::testing::UnitTest::GetInstance()->current_test_info() != test)
            return;
        if (QWidget* modal = QApplication::activeModalWidget())
            answer(modal);
        else if (attempts > 0)
            whenModal(answer, attempts - 1);
    });
}

// Runs in a fresh temporary folder as the working directory, restored after.
class ScratchDir {
public:
    ScratchDir() : old_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
    ~ScratchDir() { QDir::setCurrent(old_); }
    std::string path() const { return dir_.path().toStdString(); }
    std::string file(const std::string& name) const { return path() + "/" + name; }

private:
    QTemporaryDir dir_;
    QString old_;
};

// Types name into an open file dialog and confirms it, like a person would:
// goes to its folder, types the file name into the name box, presses the
// dialog's confirm button.
inline void chooseFile(QWidget* modal, const std::string& name)
{
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog)
        return;
    const QFileInfo file(QString::fromStdString(name));
    dialog->setDirectory(file.absolutePath());
    if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
        edit->setText(file.fileName());
    else
        dialog->selectFile(file.absoluteFilePath());
    static_cast<QDialog*>(dialog)->accept();
}
