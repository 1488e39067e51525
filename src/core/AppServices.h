#pragma once

// Where the window gets its mode view models from. Each subsystem installs its default factory
// (real ports of this machine) when it registers its QML types; tests replace a factory with one
// that builds the view model on fakes before the window is loaded. `velmora-cli overview` asks
// these too, and builds the machine's own view models where none is installed.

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
