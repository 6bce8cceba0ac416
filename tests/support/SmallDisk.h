// A small, real file system to fill: a tmpfs of a chosen size mounted in a
// temporary folder of the test's own, for as long as the object lives.
// Mounting needs the superuser (CI runs the tests as root); elsewhere
// available() is false and whyNot() says why, for GTEST_SKIP.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <cstdint>

namespace testsupport {

inline constexpr int64_t DiskPage = 4096;  // tmpfs hands out space in pages

// Bytes of whole pages that hold n bytes.
inline constexpr int64_t PagesFor(int64_t n) { return (n + DiskPage - 1) / DiskPage * DiskPage; }

class SmallDisk {
public:
    // bytes is rounded up to whole pages by the file system.
    explicit SmallDisk(int64_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool available() const { return mounted_; }
    QString whyNot() const { return whyNot_; }
    // The mounted folder, ending with "/".
    QString path() const { return path_; }
    // Bytes still free on the disk.
    int64_t freeBytes() const;
    // Writes a filler file so that only `free` bytes (whole pages) stay free;
    // false when the disk has less than that already.
    bool LeaveFree(int64_t free);

private:
    QTemporaryDir dir_;
    QString path_;
    bool mounted_ = false;
    QString whyNot_;
};

// Skips the test when no small disk could be mounted, saying why.
#define SKIP_WITHOUT_SMALL_DISK(disk)                                                             \
    do {                                                                                         \
        if (!(disk).available()) {                                                               \
            GTEST_SKIP() << "needs a small tmpfs to fill: " << (disk).whyNot().toStdString();    \
        }                                                                                        \
    } while (0)

}  // namespace testsupport
