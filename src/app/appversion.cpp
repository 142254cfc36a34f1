/*
 * Builds the window title from the build's APP_VERSION_MAJOR and APP_VERSION_TWEAK numbers.
 */
#include "app/appversion.h"

QString VersionTitle(unsigned long major, unsigned long minor)
{
    return QString::asprintf("OVCR_RozuZadozo %lu.%lu", major, minor);
}

QString ApplicationVersionTitle()
{
    return VersionTitle(APP_VERSION_MAJOR, APP_VERSION_TWEAK);
}
