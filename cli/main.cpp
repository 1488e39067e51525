#include "Commands.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    return velmora::cli::runCommandLine(QCoreApplication::arguments().mid(1));
}
