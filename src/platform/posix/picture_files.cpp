#include "platform/posix/picture_files.h"

#include "formats/picture_codecs.h"
#include "formats/picture_file.h"
#include "platform/posix/read_file.h"
#include "platform/posix/safe_file.h"

namespace bt {

Picture LoadPicture(const std::string& path) {
  return DecodeOrOutOfMemory(path, [&] { return DecodePicture(path, ReadPictureFile(path)); });
}

void SavePng(const std::string& path, const Picture& picture, const WriteCheck& check) {
  ReplaceFile(path, EncodePng(picture), check);
}

BrushFileIo PosixBrushFileIo() {
  return {ReadPictureFile, LoadPicture, SavePng, ReplaceFile};
}

}  // namespace bt
