#pragma once
// Words of two to five syllables, mixed case and "_", for the list and table benchmarks: the same
// sequence from the same generator every run.

#include <random>
#include <string>

namespace VXBench
{

inline std::string Word(std::mt19937& random)
{
    static const char* const syllables[] = {"ka", "Ro", "mi", "_", "Te", "lu", "sa", "No", "pe", "Vi"};
    std::string word;
    const int length = 2 + static_cast<int>(random() % 4);
    for (int i = 0; i < length; ++i)
        word += syllables[random() % 10];
    return word;
}

} // namespace VXBench
