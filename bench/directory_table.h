#pragma once

#include <cstdint>
#include <filesystem>

// The benchmarks' telephone directory: NOM C25, PRENOM C20, TEL C10, VILLE
// C30, CP N5; about half the numbers begin with 0 and one record in twenty
// is deleted. The same table on every machine, so that runs compare.
// Writes it unless a file of its size is already there; false when it
// cannot be written.
bool MakeDirectoryTable(const std::filesystem::path& path, uint32_t records);
