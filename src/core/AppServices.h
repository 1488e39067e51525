#pragma once

// Where the window gets its mode view models from. An empty factory means the view model on this
// machine's real ports; tests install a factory that builds it on fakes before the window loads.
// `velmora-cli overview` asks these too.

#include <QObject>
#include <functional>

namespace velmora {

class AppServices {
public:
    using ViewModelFactory = std::function<QObject*(QObject* parent)>;

    static AppServices& instance();

    ViewModelFactory cleaningViewModel;
    ViewModelFactory performanceViewModel;
    ViewModelFactory protectionViewModel;
};

} // namespace velmora
