/*
 * Starts from the build-time backend and terms URLs. When VELMORA_BACKEND_URL is set and
 * non-blank, both URLs are derived from it instead.
 */
#include "accounts/BackendConfig.h"

#include <QtGlobal>

#ifndef VELMORA_BACKEND_URL
#define VELMORA_BACKEND_URL "http://127.0.0.1:8787"
#endif
#ifndef VELMORA_TERMS_URL
#define VELMORA_TERMS_URL "http://127.0.0.1:8787/terms"
#endif

namespace velmora {

BackendConfig BackendConfig::fromBuildAndEnvironment()
{
    BackendConfig config{QUrl(QStringLiteral(VELMORA_BACKEND_URL)), QUrl(QStringLiteral(VELMORA_TERMS_URL))};
    const QString overridden = qEnvironmentVariable("VELMORA_BACKEND_URL").trimmed();
    if (!overridden.isEmpty()) {
        QString base = overridden;
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        config.backendUrl = QUrl(base);
        config.termsUrl = QUrl(base + QStringLiteral("/terms"));
    }
    return config;
}

} // namespace velmora
