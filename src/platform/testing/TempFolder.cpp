#include "platform/testing/TempFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace VX::Platform::Testing
{

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vx-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    Remove();
}

void TempFolder::Remove() const
{
    // A helper program a test started may still be adding or taking away entries; one that
    // goes while the folder is being emptied stops that pass, so a few more are made.
    for (int pass = 0; pass < 10; ++pass)
    {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
        if (!error || !std::filesystem::exists(m_path, error))
            return;
    }
}

std::string TempFolder::WriteFile(const std::string& name, const std::string& contents) const
{
    const std::string path = m_path + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::string TempFolder::ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

std::vector<std::string> TempFolder::Names() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace VX::Platform::Testing
