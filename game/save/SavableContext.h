#pragma once
#include <string>

/// Where a save store keeps its file.
struct SavableContext {
    /// Full path of the save file. Its directory must exist; the file is created on the first write.
    std::string SourceFilePath;
};
