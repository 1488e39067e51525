#pragma once

#include <QUrl>

namespace velmora {

// Where the backend and the terms-of-service page are. Both are fixed at build time;
// VELMORA_BACKEND_URL in the environment overrides them for development and tests (the terms
// page then comes from that server's /terms).
struct BackendConfig {
    QUrl backendUrl;
    QUrl termsUrl;

    static BackendConfig fromBuildAndEnvironment();
};

} // namespace velmora
