// Opening the main dialog on a large folder: construct, initialise (settings,
// columns, the listing and its date sort) and show it, offscreen.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "bench/bench_folder.h"
#include "settings/rename_settings.h"
#include "ui/rename_dlg.h"

namespace korimba::bench {
namespace {

// The folder and a korimba.ini pointing at it, made once per size.
struct DialogFolder {
    explicit DialogFolder(std::size_t n) : files(n), config(1) {
        iniPath = config.path() + "/korimba-bench.ini";
        CRenameSettings settings;
        settings.executeFolder = files.path();
        if (!settings.Save(iniPath))
            std::abort();  // the benchmark would measure a dialog without its folder
    }
    BenchFolder files;
    BenchFolder config;  // one stray file beside the ini does no harm
    std::string iniPath;
};

const DialogFolder& FolderOf(std::size_t n) {
    static std::map<std::size_t, std::unique_ptr<DialogFolder>> folders;
    auto& folder = folders[n];
    if (!folder)
        folder = std::make_unique<DialogFolder>(n);
    return *folder;
}

void BM_DialogOpen(benchmark::State& state) {
    const DialogFolder& folder = FolderOf(static_cast<std::size_t>(state.range(0)));
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "korimba_bench";
    char* argv[] = {name, nullptr};
    std::optional<QApplication> app;
    if (QApplication::instance() == nullptr)
        app.emplace(argc, argv);
    for (auto _ : state) {
        ui::CRenameDlg dialog(folder.iniPath);
        dialog.show();
        QApplication::processEvents();  // the first paint
        benchmark::DoNotOptimize(dialog.fileList().Count());
        // Closed without SaveAndClose: the benchmark's ini is left as it is.
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_DialogOpen)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korimba::bench
