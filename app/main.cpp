#include "mainform.h"

int main(int argc, char* argv[])
{
    try {
        Application->SetTitle("Tarnscope");
        Application->Initialize(argc, argv);
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const std::exception& error) {
        Application->ShowException(error);
    } catch (...) {
        Application->ShowException(Exception("Unknown error"));
    }
    return 0;
}
