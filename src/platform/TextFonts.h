#pragma once
// Fonts of the system, found by face name, measured and drawn at 96 dots per inch. Face names
// of the Windows core fonts map to their metric-compatible Liberation faces; a face the system
// does not have falls back to sans-serif. Any thread; fonts are shared and immutable.

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace VX::Platform
{

enum TextStyle : int
{
    kTextBold = 1,
    kTextItalic = 2,
    kTextUnderline = 4,
    kTextStrikeOut = 8,
};

struct FontFileMatch
{
    std::string path;
    int index = 0;          // face within the file
    std::string family;     // the family the file declares
    bool isFallback = false; // the face was unknown and sans-serif answered
    bool synthesizeBold = false;
    bool synthesizeItalic = false;
};

// Font units of the face's design grid.
struct FontDesignMetrics
{
    int emHeight = 0; // never 0: a face that declares none gets 2048
    int cellAscent = 0;
    int cellDescent = 0;
    int lineSpacing = 0;
    int underlinePosition = 0; // below the baseline when negative
    int underlineThickness = 0;
    int strikeoutPosition = 0; // above the baseline
    int strikeoutThickness = 0;
};

FontFileMatch ResolveFontFace(const std::string& faceUtf8, int style);

// Reads the system's font configuration on a thread of its own, so that the first face resolved
// later need not wait for it; the thread is joined when the returned object goes. An empty
// object when no thread could be started.
std::jthread PrepareFontsInBackground();

// Tests: every face resolves to this file (an empty path restores the system's fonts).
void PinFontFile(const std::string& path);
// Changes whenever fonts opened before may no longer be what TextFont::Open answers.
std::uint32_t GetFontGeneration();

class TextFont
{
public:
    // A font of face and style whose em is pixelSize pixels; null when no font file can be read.
    static std::shared_ptr<const TextFont> Open(const std::string& faceUtf8, int style, double pixelSize);

    ~TextFont();
    TextFont(const TextFont&) = delete;
    TextFont& operator=(const TextFont&) = delete;

    const FontFileMatch& GetMatch() const;
    const FontDesignMetrics& GetDesignMetrics() const;
    double GetPixelSize() const;
    int GetStyle() const;

    // Advance width in pixels of one line of text, trailing blanks included.
    double MeasureAdvance(const std::string& utf8) const;

    struct Impl;
    Impl& GetImpl() const { return *m_impl; }

private:
    explicit TextFont(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace VX::Platform
