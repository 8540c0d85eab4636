// PDF output through the linked writers or the print module.
#include "app/still/pdf_output.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

std::atomic<const PDF_WRITERS*> g_linked{nullptr};

struct LOADED_MODULE {
    const PDF_WRITERS* writers = nullptr;
    std::string error;  // why there are none
};

// Loads the module once; it stays loaded for the life of the process (Qt
// cannot be unloaded once started).
const LOADED_MODULE& Module()
{
    static const LOADED_MODULE loaded = [] {
        LOADED_MODULE m;
        const char* named = std::getenv(kPrintModuleVariable);
        const std::string file = named && *named ? named : kPrintModuleName;
        void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            m.error = "PDF output needs the print module " + file + ", which cannot be loaded" +
                      (why ? std::string(": ") + why : std::string());
            return m;
        }
        using EntryFn = const PDF_WRITERS* (*)();
        const auto entry = reinterpret_cast<EntryFn>(dlsym(handle, kPrintModuleEntry));
        const PDF_WRITERS* writers = entry ? entry() : nullptr;
        if (!writers || writers->version != kPdfWritersVersion || !writers->htmlReport || !writers->stillPage) {
            m.error = "the print module " + file + " is not one of this program's build";
            return m;
        }
        m.writers = writers;
        return m;
    }();
    return loaded;
}

const PDF_WRITERS* Writers(std::string* error)
{
    if (const PDF_WRITERS* linked = g_linked.load())
        return linked;
    const LOADED_MODULE& m = Module();
    if (!m.writers && error)
        *error = m.error;
    return m.writers;
}

}  // namespace

void UseLinkedPdfWriters(const PDF_WRITERS* writers)
{
    g_linked.store(writers);
}

bool WriteHtmlReportPdf(const std::string& html, const std::string& path, std::string* error)
{
    const PDF_WRITERS* w = Writers(error);
    return w && w->htmlReport(html, path, error);
}

bool PrintStillPageToPdf(const std::string& path, const STILL_INPUT& input, const TextLookup& lookup,
                         std::string* error)
{
    const PDF_WRITERS* w = Writers(error);
    return w && w->stillPage(path, input, lookup, error);
}
