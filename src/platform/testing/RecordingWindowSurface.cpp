/*
 * Records the rectangle list of each present and copies those parts of the frame into its own
 * pixels.
 */
#include "platform/testing/RecordingWindowSurface.h"


namespace VX::Platform::Testing
{

RecordingWindowSurface::RecordingWindowSurface(int width, int height, double density)
    : m_width(width), m_height(height), m_density(density), m_pixels(PixelSurface::Create(width, height))
{
}

// Starts with new pixels, so earlier content is dropped; the recorded presents stay.
void RecordingWindowSurface::Resize(int width, int height)
{
    m_width = width;
    m_height = height;
    m_pixels = PixelSurface::Create(width, height);
}

void RecordingWindowSurface::Present(const PixelView& frame, const std::vector<PixelRect>& rects)
{
    m_presents.push_back(rects);
    m_pixels->CopyRectsFrom(frame, rects);
}

} // namespace VX::Platform::Testing
