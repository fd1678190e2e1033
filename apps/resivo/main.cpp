// Resivo: the colour-band resistor reader.
#include "apps/qt_translation.h"
#include "resistor/resistor_window.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Needs app first: with no application object the install returns false and the buttons stay
    // in English.
    install_qt_chinese_translation();
    ResistorWindow window;
    window.show();
    app.exec();
    return 0;
}
