#include "Editor/Shell/GameLauncher.h"

#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/process.h>
#include <wx/utils.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace {

// A started program that tells its end once, and then goes.
class EndingProcess : public wxProcess {
public:
    explicit EndingProcess(std::function<void(int)> onEnd) : onEnd(std::move(onEnd)) {}

    void OnTerminate(int /*pid*/, int status) override
    {
        const std::function<void(int)> call = std::move(onEnd);
        delete this;
        call(status);
    }

private:
    std::function<void(int)> onEnd;
};

} // namespace

long LaunchProcess(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingFolder, std::function<void(int exitCode)> onEnd)
{
    // A program that is not there or cannot run is told apart before the start, with its reason:
    // the toolkit's start only says that the child could not run it.
    std::error_code error;
    const auto status = std::filesystem::status(program, error);
    std::string reason;
    if (error)
        reason = error.message();
    else if (!std::filesystem::is_regular_file(status))
        reason = std::strerror(ENOENT);
    else if ((status.permissions() & std::filesystem::perms::owner_exec) == std::filesystem::perms::none)
        reason = std::strerror(EACCES);
    long pid = 0;
    if (reason.empty()) {
        std::vector<wxString> texts{wxString::FromUTF8(program)};
        for (const std::string& argument : arguments)
            texts.push_back(wxString::FromUTF8(argument));
        std::vector<const wchar_t*> argv;
        for (const wxString& text : texts)
            argv.push_back(text.wc_str());
        argv.push_back(nullptr);
        wxExecuteEnv env;
        if (!workingFolder.empty())
            env.cwd = wxString::FromUTF8(workingFolder);
        wxLogNull quiet;
        auto* process = onEnd ? new EndingProcess(std::move(onEnd)) : nullptr;
        pid = wxExecute(argv.data(), wxEXEC_ASYNC, process, &env);
        if (pid <= 0) {
            reason = std::strerror(errno ? errno : ENOEXEC);
            delete process;
        }
    }
    if (!reason.empty()) {
        wxMessageBox(wxString::FromUTF8("Failed to create process: " + reason), "QelStudio", wxOK | wxICON_ERROR);
        return -1;
    }
    return pid;
}
