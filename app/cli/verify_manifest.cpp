// CVerifyManifest.
#include "app/cli/verify_manifest.h"

#include <unistd.h>

#include <fstream>

namespace {

bool SameIdentity(const Json& line, const FILE_IDENTITY& id)
{
    return line.value("size", uint64_t(0)) == id.size && line.value("mtime_ns", int64_t(0)) == id.mtimeNs &&
           line.value("edge_sha256", std::string()) == id.edgeSha256;
}

}  // namespace

CVerifyManifest::~CVerifyManifest()
{
    if (m_file)
        std::fclose(m_file);
}

bool CVerifyManifest::Open(const std::string& path, std::string* error)
{
    bool endsInNewline = true;
    {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            endsInNewline = !in.eof();
            const Json j = Json::parse(line, nullptr, false);
            if (j.is_object() && j.contains("path") && j["path"].is_string() && j.contains("code"))
                m_lines[j["path"].get<std::string>()] = j;
        }
    }
    m_file = std::fopen(path.c_str(), "ab");
    if (!m_file) {
        *error = "cannot write the manifest " + path;
        return false;
    }
    // A line cut by an earlier run that stopped is ended first.
    if (!endsInNewline)
        std::fputc('\n', m_file);
    return true;
}

const Json* CVerifyManifest::Find(const std::string& clip, const FILE_IDENTITY& id) const
{
    const auto it = m_lines.find(clip);
    return it != m_lines.end() && SameIdentity(it->second, id) ? &it->second : nullptr;
}

bool CVerifyManifest::Append(const std::string& clip, const FILE_IDENTITY& id, int code, const Json& result)
{
    Json line{{"path", clip},
              {"size", id.size},
              {"mtime_ns", id.mtimeNs},
              {"edge_sha256", id.edgeSha256},
              {"code", code},
              {"verify", result}};
    const std::string text = JsonText(line) + "\n";
    const bool ok = std::fwrite(text.data(), 1, text.size(), m_file) == text.size() && std::fflush(m_file) == 0;
    ::fsync(fileno(m_file));
    m_lines[clip] = std::move(line);
    return ok;
}
