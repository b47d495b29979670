#pragma once

#include <sys/resource.h>

// While it lives, files this process (and the processes it starts) writes cannot grow beyond
// `bytes`: a write past the limit fails as on a full disk, and SIGXFSZ is ignored so the failure
// comes back as an error instead of ending the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};
