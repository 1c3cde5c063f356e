// The files a scene is read from (the scene file, the files it includes, its images and mesh
// files) and whether any of them changed since they were last looked at.
#pragma once

#include <ctime>
#include <string>
#include <vector>

class SceneFileWatch {
public:
    // Finds the files the scene file names, through its includes, and notes their state.
    void watch(const std::string& sceneFile);
    // True when a file's time, size or presence differs from what was noted; notes the new
    // state, so each change is reported once.
    bool changed();
    // The scene file first, then the others in the order they are first named.
    const std::vector<std::string>& getFiles() const { return files; }

private:
    struct Stamp {
        bool present = false;
        long long size = 0;
        std::timespec modified{};
        unsigned long long inode = 0;
        bool operator==(const Stamp& o) const {
            return present == o.present && size == o.size && inode == o.inode &&
                   modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
        }
    };
    static Stamp stampOf(const std::string& file);

    std::string sceneFile;
    std::vector<std::string> files;
    std::vector<Stamp> stamps;
};
