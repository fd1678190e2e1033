// Resivo: the colour-band resistor reader.
#include "resistor/resistor_window.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ResistorWindow window;
    window.show();
    app.exec();
    return 0;
}
