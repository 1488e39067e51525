/*
 * One process-wide AppServices, built on first call to instance().
 */
#include "core/AppServices.h"

namespace velmora {

AppServices& AppServices::instance()
{
    static AppServices services;
    return services;
}

} // namespace velmora
