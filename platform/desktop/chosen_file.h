#pragma once

#include <QImage>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class FileKeeper;
class Prompt;
class Workspace;

// Files the operator chooses: the one check a chosen name passes before it
// becomes record or settings text, and the one road by which a chosen
// picture reaches TP. Every command that records a chosen file (pictures,
// dish pictures, backgrounds, the film) goes through here.

// What a chosen file's name becomes.
enum class NameUse {
    Picture,  // a picture or background record's file name
    Film,     // the film line of TXT\video.txt
};

// The picture checks at mode entry read a record's file name through a window
// of 20 bytes; a longer name is never found.
inline constexpr size_t kPictureNameBytes = 20;

// The largest picture the device shows.
inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 768;

// The GBK bytes `fileName` (no folder) is to be recorded as. nullopt, after a
// plain message that names it, when GBK cannot hold it, when it holds a line
// break or another control character (a record is one line), or, for a
// picture, when it is longer than the picture checks read.
std::optional<std::string> CheckChosenName(const QString& fileName, NameUse use, Prompt& prompt);

// A chosen picture on its way into TP under a given name. Prepare asks every
// question first; nothing is written until Commit, so a command that cannot
// place the picture after all leaves TP as it was.
class PictureIntoTp {
public:
    enum class Outcome {
        Ready,        // Commit gives the file to use
        Declined,     // the operator said No; nothing is to change
        Undecodable,  // not a picture this editor can read; nothing is copied
    };

    // `source` is the chosen file, `targetName` its name in TP (UTF-8, already
    // checked). A file of that name in TP (in any letter case), or one of
    // `alsoReplaced` that exists, is replaced only after `replaceQuestion` is
    // answered Yes; a file with exactly the bytes to be written is used as it
    // is. A picture larger than 1024 × 768 is stored scaled to fit when the
    // operator agrees, else nothing is added; a photo with an EXIF orientation
    // is stored upright. The source itself is never replaced, except by its
    // own scaled copy when it already lies in TP under the target name.
    static Outcome Prepare(const Workspace& workspace, Prompt& prompt, const QString& source,
                           const QString& targetName, const QString& replaceQuestion,
                           const std::vector<std::filesystem::path>& alsoReplaced,
                           std::optional<PictureIntoTp>& prepared);

    // The file that was chosen.
    const std::filesystem::path& Source() const { return mSource; }
    // Where the picture will be once committed.
    const std::filesystem::path& Target() const { return mTarget; }
    // Every file of TP that Commit may write or remove: the target and the
    // files it replaces.
    std::vector<std::filesystem::path> TouchedFiles() const;

    // Writes the picture into TP and only then removes the files the operator
    // agreed to replace. Its bytes are written whole beside the old files
    // first; then a file of the target's own name is renamed over, while any
    // other name appears only if no file holds it yet. Returns Target().
    // EFCreateError when it cannot be written (the disk refuses, or a file of
    // that name appeared meanwhile), EFOpenError when the source can no
    // longer be read: TP is then as it was, with no temporary file left.
    // EFCreateError too when a replaced file of another name cannot be
    // removed after the new one is in place.
    std::filesystem::path Commit();

private:
    // The workspace's keeper learns of every file Commit changes first.
    void TellKeeper(std::string_view bytes) const;

    std::filesystem::path mSource, mTarget;
    std::shared_ptr<FileKeeper> mKeeper;
    std::vector<std::filesystem::path> mReplaced;
    QImage mImage;         // the picture as it is to be stored when it is re-encoded
    bool mReencode = false;
    bool mInPlace = false; // the source is the target: rewritten in place
    bool mWrite = true;    // false: the target already holds these bytes
};

// Writes `bytes` to a new file `path`; never replaces an existing one.
// EFCreateError on any failure, leaving no file behind.
void WriteNewFile(const std::filesystem::path& path, const std::string& bytes);

} // namespace qv
