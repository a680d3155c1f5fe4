// Draws the program's pictures; the build runs it (tools/guide writes the user guide).
//   kestrel2-artwork REGULAR.ttf BOLD.ttf CONDENSED.ttf pictures FOLDER FILE...
// "pictures" writes each FILE (a picture's path with ".png", or "_2x.png" for its twin) under
// FOLDER, and fails when the list and the pictures drawn here differ, so the build's list of
// resources cannot drift from this program.
#include "Canvas.h"
#include "Pictures.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace
{

bool WritePicture(const Artwork::Picture& picture, int scale, const std::filesystem::path& file)
{
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width * scale, picture.height * scale);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    picture.draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (picture.monochrome)
    {
        // every pixel opaque black, opaque white or clear
        unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < picture.height * scale; ++y)
        {
            auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
            for (int x = 0; x < picture.width * scale; ++x)
            {
                const std::uint32_t alpha = row[x] >> 24;
                const std::uint32_t green = (row[x] >> 8) & 0xFF;
                row[x] = alpha < 128 ? 0 : green * 2 >= alpha ? 0xFFFFFFFF : 0xFF000000;
            }
        }
        cairo_surface_mark_dirty(surface);
    }
    std::filesystem::create_directories(file.parent_path());
    const cairo_status_t status = cairo_surface_write_to_png(surface, file.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
    {
        std::fprintf(stderr, "cannot write %s: %s\n", file.c_str(), cairo_status_to_string(status));
        return false;
    }
    return true;
}

int DrawPictures(const std::filesystem::path& folder, int count, char** files)
{
    std::set<std::string> wanted(files, files + count);
    for (const Artwork::Picture& picture : Artwork::Pictures())
    {
        for (int scale = 1; scale <= (picture.twin ? 2 : 1); ++scale)
        {
            const std::string file = std::string(picture.path) + (scale == 2 ? "_2x.png" : ".png");
            if (wanted.erase(file) == 0)
            {
                std::fprintf(stderr, "the picture %s is drawn but not listed\n", file.c_str());
                return 1;
            }
            if (!WritePicture(picture, scale, folder / file))
                return 1;
        }
    }
    for (const std::string& file : wanted)
        std::fprintf(stderr, "no picture is drawn for %s\n", file.c_str());
    return wanted.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6 || !Artwork::LoadFaces(argv[1], argv[2], argv[3]))
    {
        std::fprintf(stderr, "usage: %s REGULAR BOLD CONDENSED pictures FOLDER FILE...\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[4], "pictures") == 0)
        return DrawPictures(argv[5], argc - 6, argv + 6);
    std::fprintf(stderr, "unknown task %s\n", argv[4]);
    return 2;
}
