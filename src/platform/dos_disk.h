// The lesson's disk: DOS file names resolved to host paths inside the
// folders that the drive letters stand for.
//
// A lesson from elsewhere names files the DOS way (C:\DATA\SCORES.DAT,
// \K.REC, ..\..\X); whatever it names stays inside its drives' folders, as
// on a PC where the disk is all there is: ".." at a drive's root stays at
// the root, and a symbolic link that leads out of the folder counts as a
// missing file. Names match host files ignoring ASCII case; a new file keeps
// the spelling the lesson gave it.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

namespace lectern {

class DosDisk {
  public:
    // Drive `letter` (A-Z, either case) is the host folder `folder`; false
    // when that is no folder. C: is the working directory until it is set,
    // and a drive never set is the same folder as C:.
    bool set_drive(char letter, const std::string& folder);

    // The folder of a drive as the user gave it; empty for the working
    // directory.
    std::string folder(char letter) const;

    // The host path for a DOS name; empty when the name leads outside its
    // drive's folder (such a path opens nothing).
    std::string host_path(const std::string& dos_name) const;

    // The user's own host paths (the program named on the command line,
    // files found through PIPATH) open as they are, by exactly that name,
    // for reading only.
    void allow_user_path(const std::string& path) { user_paths_.insert(path); }
    bool is_user_path(const std::string& path) const { return user_paths_.count(path) != 0; }

    // A DOS name (no drive) resolved inside the host folder `root`, under
    // the same rules as a drive; empty when it would lead outside.
    static std::string resolve_inside(const std::string& root, const std::string& dos_path);
    // A host path with each component that has no exact match matched
    // ignoring ASCII case (QUIZ.PIX finds quiz.pix); no confinement.
    static std::string match_host_path(const std::string& path);
    // Whether a host path names a regular file (links followed).
    static bool is_file(const std::string& path);

  private:
    std::map<char, std::string> drives_;  // upper-case letter -> folder as the user gave it
    std::set<std::string> user_paths_;
};

}  // namespace lectern
