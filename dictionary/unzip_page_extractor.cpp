/*
 * Sets up the archive component once, at construction, giving it its options before calling
 * Loaded().
 */
#include "dictionary/unzip_page_extractor.h"

namespace dictionary {

UnZipPageExtractor::UnZipPageExtractor(const std::string& password) {
    UnZIP1.SetFileSpec("*.*");
    UnZIP1.SetZipCmntBufSize(kPageReaderCommentBufferSize);
    UnZIP1.SetCpuType(unzip::cptAuto);
    UnZIP1.SetPasswords({password});
    UnZIP1.Loaded();
}

}  // namespace dictionary
