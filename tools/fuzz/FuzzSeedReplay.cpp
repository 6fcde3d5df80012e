// Runs a libFuzzer target's seeds once without libFuzzer, so that any compiler and any sanitizer
// build checks them: the target writes its seeds into a fresh folder (TARVO_FUZZ_WRITE_SEEDS) when
// its environment is made, then every seed, and every file named on the command line, goes through
// the target. A crash or sanitizer report fails the run; so does a target that wrote no seed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    bytes.clear();
    uint8_t buffer[65536];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    char folder[] = "/tmp/tarvo-fuzz-seeds-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 2;
    setenv("TARVO_FUZZ_WRITE_SEEDS", folder, 1);
    LLVMFuzzerTestOneInput(nullptr, 0); // makes the target's environment, which writes the seeds
    std::vector<std::string> inputs;
    if (DIR* dir = opendir(folder))
    {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                inputs.push_back(std::string(folder) + "/" + entry->d_name);
        closedir(dir);
    }
    const size_t seeds = inputs.size();
    for (int i = 1; i < argc; ++i)
        inputs.push_back(argv[i]);
    int failures = 0;
    std::vector<uint8_t> bytes;
    for (const std::string& path : inputs)
    {
        if (!ReadWholeFile(path, bytes))
        {
            fprintf(stderr, "cannot read %s\n", path.c_str());
            ++failures;
            continue;
        }
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    for (size_t i = 0; i < seeds; ++i)
        unlink(inputs[i].c_str());
    rmdir(folder);
    printf("%zu seeds and %zu further inputs ran\n", seeds, inputs.size() - seeds);
    return seeds == 0 || failures != 0 ? 1 : 0;
}
