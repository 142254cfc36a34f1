// The least a Qt Core command-line program does: the baseline that
// reader-cli's start-up is measured against.
#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return 0;
}
