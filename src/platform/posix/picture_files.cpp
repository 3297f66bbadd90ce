#include "platform/posix/picture_files.h"

#include "formats/picture_codecs.h"
#include "formats/picture_file.h"
#include "platform/posix/read_file.h"
#include "platform/posix/safe_file.h"

namespace bt {

Picture LoadPicture(const std::string& path) {
  return DecodeOrOutOfMemory(path, [&] { return DecodePicture(path, ReadPictureFile(path)); });
}

void SavePng(const std::string& path, const Picture& picture, const WriteCheck& check,
             PngCompression compression) {
  ReplaceFile(path, EncodePng(picture, compression), check);
}

BrushFileIo PosixBrushFileIo() {
  return {ReadPictureFile, LoadPicture,
          [](const std::string& path, const Picture& picture, const WriteCheck& check) {
            SavePng(path, picture, check);
          },
          ReplaceFile};
}

}  // namespace bt
