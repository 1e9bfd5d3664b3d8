#include "platform/desktop/chosen_file.h"

#include "platform/desktop/file_name_part.h"
#include "platform/desktop/gbk_text.h"
#include "platform/desktop/prompt.h"
#include "platform/errors.h"
#include "platform/stale_temps.h"
#include "platform/textfile.h"
#include "platform/workspace.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace qv {
namespace fs = std::filesystem;

namespace {

fs::path FsPath(const QString& path) { return fs::path(path.toStdString()); }

bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

[[noreturn]] void CannotCreate(const fs::path& path, int err) {
    throw EFCreateError(FileFailure(path, err, "Cannot create file \"" + path.string() + "\". " + std::strerror(err)));
}

// A picture whose name is already given is in TP; a folder that fails to
// flush only makes it less certain to survive a crash, so that is no failure.
void SyncFolder(const fs::path& folder) { (void)FlushFolder(folder); }

// A new file beside `target` that no name refers to until all its bytes are
// on disk: an unnamed file where the file system has them, else a hidden
// temporary one. Until it is given the target's name, dropping it leaves
// nothing behind. Every failure is EFCreateError naming the target.
class FileBeside {
public:
    explicit FileBeside(const fs::path& target) : mTarget(target), mFolder(target.parent_path()) {
        mFd = ::open(mFolder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
        if (mFd >= 0) return;
        std::string pattern = (mFolder / (std::string(kPictureCopyPrefix) + "XXXXXX")).string();
        mFd = ::mkstemp(pattern.data());
        if (mFd < 0) CannotCreate(mTarget, errno);
        mTemporary = pattern;
        ::fchmod(mFd, 0644);
    }
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;
    ~FileBeside() {
        ::close(mFd);
        if (!mTemporary.empty()) ::unlink(mTemporary.c_str());
    }

    void Write(const std::string& bytes) {
        if (!WriteAll(mFd, bytes) || ::fsync(mFd) != 0) CannotCreate(mTarget, errno);
    }

    // Gives the file its name; fails rather than write over a file of that
    // name.
    void LinkAs(const fs::path& name) {
        if (!Link(name)) CannotCreate(mTarget, errno);
        if (!mTemporary.empty()) ::unlink(mTemporary.c_str());
        mTemporary.clear();
        SyncFolder(mFolder);
    }

    // Puts the file in the place of the one called `name`, in one step: a
    // reader finds the old bytes or the new ones, never neither.
    void RenameOver(const fs::path& name) {
        if (mTemporary.empty()) LinkUnderHiddenName();
        if (::rename(mTemporary.c_str(), name.c_str()) != 0) CannotCreate(mTarget, errno);
        mTemporary.clear();
        SyncFolder(mFolder);
    }

private:
    bool Link(const fs::path& name) {
        if (!mTemporary.empty()) return ::link(mTemporary.c_str(), name.c_str()) == 0;
        const std::string self = "/proc/self/fd/" + std::to_string(mFd);
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    }

    // The unnamed file under a hidden name of its own, which a rename can
    // then move over the target.
    void LinkUnderHiddenName() {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path name = mFolder / (std::string(kPictureCopyPrefix) + std::to_string(random() % 1000000000u));
            if (Link(name)) {
                mTemporary = name;
                return;
            }
            if (errno != EEXIST) break;
        }
        CannotCreate(mTarget, errno);
    }

    fs::path mTarget, mFolder;
    fs::path mTemporary;  // the file's hidden name while it has one
    int mFd = -1;
};

// Writes `bytes` in the place of the existing file `path`: whole beside it
// first, then renamed over it. On failure the old file stays as it was.
void ReplaceFile(const fs::path& path, const std::string& bytes) {
    FileBeside file(path);
    file.Write(bytes);
    file.RenameOver(path);
}

// The picture encoded in the format its name's extension stands for.
std::optional<std::string> Encode(const QImage& image, const fs::path& target) {
    QByteArray format = QString::fromStdString(target.extension().string()).mid(1).toLower().toLatin1();
    if (format == "jpg") format = "jpeg";
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (format == "jpeg") writer.setQuality(90);
    if (!writer.write(image)) return std::nullopt;
    return data.toStdString();
}

// The picture in `bytes` turned upright as its orientation tag says; null
// when it cannot be decoded. `rotated` tells whether it was turned.
QImage DecodeUpright(const std::string& bytes, bool& rotated) {
    rotated = false;
    if (bytes.empty()) return {};
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    rotated = reader.transformation() != QImageIOHandler::TransformationNone;
    return image;
}

// The files a copy into TP replaces: the target name's file, then each of
// `alsoReplaced` that exists, once each and never the source itself.
std::vector<fs::path> PicturesReplaced(const std::optional<fs::path>& existing,
                                       const std::vector<fs::path>& alsoReplaced, const fs::path& source) {
    std::vector<fs::path> replaced;
    if (existing) replaced.push_back(*existing);
    for (const fs::path& other : alsoReplaced) {
        std::error_code ec;
        if (!fs::exists(other, ec) || SameFile(other, source)) continue;
        bool listed = false;
        for (const fs::path& r : replaced) listed = listed || SameFile(r, other);
        if (!listed) replaced.push_back(other);
    }
    return replaced;
}

} // namespace

std::optional<std::string> CheckChosenName(const QString& fileName, NameUse use, Prompt& prompt) {
    const QString noun = use == NameUse::Picture ? QStringLiteral("图片名称") : QStringLiteral("广告片名称");
    for (QChar c : fileName) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            prompt.ShowMessage(fileName + noun + QStringLiteral("不能含有换行符或控制字符！"));
            return std::nullopt;
        }
    }
    // A name whose bytes are not UTF-8 reaches here with replacement
    // characters; it could not be found again under the recorded name.
    std::optional<std::string> gbk;
    if (!fileName.contains(QChar::ReplacementCharacter)) gbk = ToGbkStrict(fileName);
    if (!gbk) {
        prompt.ShowMessage(fileName + noun + QStringLiteral("含有不能保存的字符，请改名后再选择！"));
        return std::nullopt;
    }
    if (use == NameUse::Picture && gbk->size() > kPictureNameBytes) {
        prompt.ShowMessage(fileName + noun + QStringLiteral("过长，不能超过20个字节（一个汉字占两个字节）！"));
        return std::nullopt;
    }
    return gbk;
}

void WriteNewFile(const fs::path& path, const std::string& bytes) {
    FileBeside file(path);
    file.Write(bytes);
    file.LinkAs(path);
}

PictureIntoTp::Outcome PictureIntoTp::Prepare(const Workspace& workspace, Prompt& prompt, const QString& source,
                                              const QString& targetName, const QString& replaceQuestion,
                                              const std::vector<fs::path>& alsoReplaced,
                                              std::optional<PictureIntoTp>& prepared) {
    prepared.reset();
    PictureIntoTp p;
    p.mSource = FsPath(source);
    p.mKeeper = workspace.Keeper();

    // Read the bytes ourselves: the name may hold bytes that are not UTF-8.
    const std::optional<std::string> bytes = TryReadFile(p.mSource);
    bool rotated = false;
    if (bytes) p.mImage = DecodeUpright(*bytes, rotated);
    if (p.mImage.isNull()) return Outcome::Undecodable;

    const bool oversize = p.mImage.width() > kScreenWidth || p.mImage.height() > kScreenHeight;
    if (oversize) {
        const Prompt::Answer answer = prompt.MessageBox(
            QStringLiteral("提示"),
            FileNamePart(source) + QStringLiteral("图片分辨率大于1024×768，是否将其缩小到1024×768以内后存入TP文件夹？"),
            Prompt::Icon::Information, Prompt::Buttons::YesNo);
        if (answer != Prompt::Answer::Yes) return Outcome::Declined;
        p.mImage = p.mImage.scaled(QSize(kScreenWidth, kScreenHeight), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // A name with another extension than the chosen file's gets its bytes in
    // the format that extension says.
    const bool otherFormat = QString::fromStdString(FsPath(source).extension().string())
                                 .compare(QString::fromStdString(fs::path(targetName.toStdString()).extension().string()),
                                          Qt::CaseInsensitive) != 0;
    p.mReencode = oversize || rotated || otherFormat;

    const fs::path tp = workspace.Find("TP").value_or(workspace.Resolve("TP"));
    const std::optional<fs::path> existing = workspace.Find("TP\\" + targetName.toStdString());
    if (existing && SameFile(*existing, p.mSource)) {
        // Chosen from TP under its own name: only a picture the device cannot
        // show is rewritten, as its scaled copy.
        p.mTarget = p.mSource;
        p.mInPlace = oversize;
        p.mWrite = oversize;
        prepared = std::move(p);
        return Outcome::Ready;
    }
    p.mTarget = tp / fs::path(targetName.toStdString());

    std::vector<fs::path> replaced = PicturesReplaced(existing, alsoReplaced, p.mSource);
    if (!replaced.empty()) {
        // The very picture is there already under that name: nothing to ask.
        const bool sameBytes = replaced.size() == 1 && existing && !p.mReencode && TryReadFile(*existing) == bytes;
        if (sameBytes) {
            p.mTarget = *existing;
            p.mWrite = false;
            prepared = std::move(p);
            return Outcome::Ready;
        }
        const Prompt::Answer answer = prompt.MessageBox(QStringLiteral("提示"), replaceQuestion,
                                                        Prompt::Icon::Information, Prompt::Buttons::YesNo);
        if (answer != Prompt::Answer::Yes) return Outcome::Declined;
    }
    p.mReplaced = std::move(replaced);
    if (!p.mReencode) p.mImage = QImage();  // the bytes are copied as they are
    prepared = std::move(p);
    return Outcome::Ready;
}

std::vector<fs::path> PictureIntoTp::TouchedFiles() const {
    std::vector<fs::path> files{mTarget};
    files.insert(files.end(), mReplaced.begin(), mReplaced.end());
    return files;
}

void PictureIntoTp::TellKeeper(std::string_view bytes) const {
    if (!mKeeper) return;
    mKeeper->BeforeChange(mTarget, bytes);
    for (const fs::path& old : mReplaced)
        if (old != mTarget && !SameFile(old, mTarget)) mKeeper->BeforeChange(old, std::nullopt);
}

fs::path PictureIntoTp::Commit() {
    if (!mWrite) return mTarget;
    std::string bytes;
    if (mReencode) {
        std::optional<std::string> encoded = Encode(mImage, mTarget);
        if (!encoded) throw EFCreateError("Cannot encode picture \"" + mTarget.string() + "\"");
        bytes = std::move(*encoded);
    } else {
        std::optional<std::string> read = TryReadFile(mSource);
        if (!read) throw EFOpenError("Cannot open file \"" + mSource.string() + "\"");
        bytes = std::move(*read);
    }
    TellKeeper(bytes);
    if (mInPlace) {
        try {
            WriteFileAtomic(mTarget, bytes);
        } catch (const EInOutError& e) {
            throw EFCreateError(e.Message());
        }
        mWrite = false;
        return mTarget;
    }
    // The new picture is whole in TP before any file it replaces goes, so
    // that a failure leaves TP as it was and its records still find their
    // pictures. The file of the target's own name (the same file under
    // another letter case, where the file system does not tell them apart)
    // is renamed over; the others go once the new one is in place.
    bool sameName = false;
    std::vector<fs::path> others;
    for (const fs::path& old : mReplaced) {
        if (old == mTarget || SameFile(old, mTarget)) sameName = true;
        else others.push_back(old);
    }
    if (sameName) ReplaceFile(mTarget, bytes);
    else WriteNewFile(mTarget, bytes);
    mWrite = false;
    std::error_code failed;
    fs::path kept;
    for (const fs::path& old : others) {
        std::error_code ec;
        fs::remove(old, ec);
        if (ec && !failed) {
            failed = ec;
            kept = old;
        }
    }
    SyncFolder(mTarget.parent_path());
    if (failed)
        throw EFCreateError("Cannot remove file \"" + kept.string() + "\" replaced by \"" + mTarget.string() +
                            "\". " + failed.message());
    return mTarget;
}

} // namespace qv
