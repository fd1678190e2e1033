#include "app_frame/startup.h"
#include "documents/document_kind_window.h"

int main(int argc, char** argv)
{
    register_document_kind_window();
    return run_program(argc, argv);
}
