// The window's memory on a large folder, run after run: opens the dialog
// offscreen on FOLDER (it lists it), then makes RUNS runs, each of every
// file, followed by a listing of the folder again, and prints the resident
// memory (VmRSS) and the heap held after each, in MB.
//
//   korimba_window_memory FOLDER [RUNS]      (RUNS: default 5)
//
// The runs rename for real, alternating the added name between "a" and "b"
// (7 digits; the first the one the names do not start with), so no run meets
// a name it would not change; their undo records go to a scratch state
// folder, removed at the end.
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "platform/memory.h"
#include "settings/rename_settings.h"
#include "ui/control_ids.h"
#include "ui/prompter.h"
#include "ui/rename_dlg.h"

namespace {

// Answers every question with yes and shows nothing.
class SilentPrompter final : public korimba::ui::Prompter {
  public:
    void Critical(QWidget*, const QString&, const QString& text) override { Say(text); }
    void Warning(QWidget*, const QString&, const QString& text, const QString&) override {
        Say(text);
    }
    void Information(QWidget*, const QString&, const QString& text) override { Say(text); }
    bool Question(QWidget*, const QString&, const QString&) override { return true; }
    std::optional<QString> ChooseFolder(QWidget*, const QString&, const QString&) override {
        return std::nullopt;
    }
    int RunModal(QDialog&) override { return 0; }
    void RunMenu(QMenu&, const QPoint&) override {}

  private:
    static void Say(const QString& text) {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
    }
};

double ResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024;
    }
    return 0;
}

double HeapMegabytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024 * 1024);
}

void Print(const char* when, std::size_t rows) {
    std::printf("%-28s %9zu rows  RSS %7.1f MB  heap %7.1f MB\n", when, rows, ResidentMegabytes(),
                HeapMegabytes());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: korimba_window_memory FOLDER [RUNS]\n");
        return 2;
    }
    korimba::platform::ReturnLargeBlocksAtOnce();  // as the window's main() does
    const std::string folder = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    char scratch[] = "/tmp/korimba-window-memory-XXXXXX";
    if (mkdtemp(scratch) == nullptr)
        return 1;
    setenv("XDG_STATE_HOME", scratch, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string ini = std::string(scratch) + "/korimba.ini";
    {
        korimba::CRenameSettings settings;
        settings.executeFolder = folder;
        settings.addFileName = "a";
        settings.dataLength = 7;
        if (const korimba::platform::Result<void> saved = settings.Save(ini); !saved) {
            std::fprintf(stderr, "cannot write %s: %s\n", ini.c_str(),
                         saved.error().Message().c_str());
            return 1;
        }
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    SilentPrompter prompter;
    int status = 0;
    {
        korimba::ui::CRenameDlg dialog(ini, &prompter);
        dialog.show();
        QApplication::processEvents();
        Print("listed", dialog.fileList().Count());
        auto* addedName = qobject_cast<QLineEdit*>(dialog.GetDlgItem(korimba::IDC_ADD_NAME));
        if (addedName == nullptr) {
            std::fprintf(stderr, "no added-name field\n");
            status = 1;
        }
        // The other letter than the one the names have now.
        const bool fromA = dialog.fileList().Count() > 0 && dialog.fileList().Name(0)[0] == 'b';
        for (int run = 1; status == 0 && run <= runs; ++run) {
            addedName->setText((run % 2 == 1) == fromA ? "a" : "b");
            dialog.OnClickSelectAll();
            dialog.RenumberSelectedFiles();
            QApplication::processEvents();
            const std::string ran = "run " + std::to_string(run);
            Print(ran.c_str(), dialog.fileList().Count());
            dialog.OnFolderDropped(korimba::IDC_ADD_NAME, folder);
            QApplication::processEvents();
            const std::string listed = "listed again after run " + std::to_string(run);
            Print(listed.c_str(), dialog.fileList().Count());
        }
    }
    const std::string cleanup = std::string("rm -rf '") + scratch + "'";
    return std::system(cleanup.c_str()) == 0 ? status : 1;
}
