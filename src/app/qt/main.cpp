// kelvatrope-convert: the window over the export core. It reads no command-line arguments; QApplication
// takes only Qt's own platform options.
#include "Application.h"
#include "Mainmenu.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    kv::setUpApplication(application);
    kv::TMain window;
    window.show();
    return QApplication::exec();
}
