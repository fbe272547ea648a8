// Opening the main dialog on a large folder: construct, initialise (settings,
// columns, the listing and its date sort) and show it, offscreen. And the
// preview window following a keystroke in the added name, from the
// keystroke to its model's reset, over the window's own code.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "bench/bench_folder.h"
#include "bench/heap_count.h"
#include "settings/rename_settings.h"
#include "ui/control_ids.h"
#include "ui/file_list_model.h"
#include "ui/preview_window.h"
#include "ui/rename_dlg.h"

#include <QItemSelectionModel>
#include <QLineEdit>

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

// A QApplication, offscreen, for as long as a case needs one: made where
// there is none, and gone before the process ends (a QApplication left to
// the end of the process outlives what it needs).
class Application {
  public:
    Application() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        if (QApplication::instance() == nullptr)
            app_.emplace(argc_, argv_);
    }

  private:
    static inline int argc_ = 1;
    static inline char name_[] = "korimba_bench";
    static inline char* argv_[] = {name_, nullptr};
    std::optional<QApplication> app_;
};

void BM_DialogOpen(benchmark::State& state) {
    const DialogFolder& folder = FolderOf(static_cast<std::size_t>(state.range(0)));
    const Application application;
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

// The preview of `selected` of a 100,000-file folder's rows (every row where
// `selected` is as many), as 実行 (kind 0) or 番号を振り直す (kind 1): each
// iteration is one keystroke in the added name, timed until the preview
// window's model has been reset with the lines it made. Also the heap the
// shown preview holds, in MiB.
void BM_PreviewFollowsTyping(benchmark::State& state) {
    constexpr std::size_t kFiles = 100000;
    const DialogFolder& folder = FolderOf(kFiles);
    const Application application;
    const auto selected = static_cast<int>(state.range(0));
    ui::CRenameDlg dialog(folder.iniPath);
    dialog.show();
    dialog.OnMenuPreview();
    ui::PreviewWindow& preview = *dialog.previewWindow();
    preview.SetKind(state.range(1) == 0 ? PreviewKind::Run : PreviewKind::Renumber);
    if (!preview.WaitUntilShown(60000))
        std::abort();
    // What the preview holds from here on: its lines, its copies and the
    // folder's snapshot.
    const std::size_t before = HeapInUse();
    QAbstractItemModel* rows = dialog.listView()->model();
    dialog.listView()->selectionModel()->select(
        QItemSelection(rows->index(0, 0), rows->index(selected - 1, 0)),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (!preview.WaitUntilShown(60000))
        std::abort();
    auto* addedName = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_ADD_NAME));
    // Timed from the keystroke to the model's reset (the painting after it
    // is the toolkit's, and is left out).
    using Clock = std::chrono::steady_clock;
    Clock::time_point reset;
    QObject::connect(preview.model(), &QAbstractItemModel::modelReset,
                     [&reset] { reset = Clock::now(); });
    bool flip = false;
    for (auto _ : state) {
        const Clock::time_point typed = Clock::now();
        addedName->setText(flip ? QStringLiteral("p") : QStringLiteral("q"));
        flip = !flip;
        if (!preview.WaitUntilShown(60000))
            std::abort();
        state.SetIterationTime(std::chrono::duration<double>(reset - typed).count());
    }
    state.counters["lines"] = static_cast<double>(preview.model()->rowCount());
    state.counters["preview_heap_mb"] =
        static_cast<double>(HeapInUse() > before ? HeapInUse() - before : 0) / (1 << 20);
}
BENCHMARK(BM_PreviewFollowsTyping)
    ->Args({1000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
}  // namespace korimba::bench
