#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes. For tests.

#include <string>
#include <vector>

namespace VX::Platform::Testing
{

class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Absolute, without a trailing "/".
    const std::string& Path() const { return m_path; }
    // Removes the folder with everything in it now, as the object does when it goes: for a
    // process that ends without running destructors.
    void Remove() const;

    // Writes a file below the folder (name may contain "/" for existing sub-folders); returns
    // its full path.
    std::string WriteFile(const std::string& name, const std::string& contents) const;
    // The whole file, or empty when it cannot be read.
    static std::string ReadFile(const std::string& path);
    // The names of the folder's entries, sorted (to see that nothing was left behind).
    std::vector<std::string> Names() const;

private:
    std::string m_path;
};

} // namespace VX::Platform::Testing
