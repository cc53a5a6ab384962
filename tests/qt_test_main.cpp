// Test main for the GUI tests: one Qt application for the whole run, on the
// offscreen platform unless another is asked for.
#include "forms.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    Application->Initialize(argc, argv);
    return RUN_ALL_TESTS();
}
