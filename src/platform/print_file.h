// Printing into a file (the print dialog's "Print to File (PDF)") without letting the printer
// open that file itself: the printer would follow whatever link stands at the name when it
// opens it, and a link planted there after any check would have it truncate another file.
// Instead the printer writes its whole output into an anonymous file in memory, which nobody
// else can reach, and only then does the output become the file, through the atomic writer.
#pragma once

#include <functional>

class QPrinter;

namespace tevra {

// Runs `print`, which paints onto `printer` (set to an output file) and answers whether the
// printer started, with the printer writing into memory; then puts what it wrote in place of
// the output file, as WriteFileAtomically does with the settings file: a link there is
// followed only within folders of the user's own and refused in a folder every user can write
// to, and a failed write leaves the old file whole. The printer keeps its settings, its output
// file name included. Nothing is written when nothing was printed.
// Throws std::runtime_error("Unable to write to <file>: <why>").
void PrintIntoOutputFile(QPrinter& printer, const std::function<bool()>& print);

}  // namespace tevra
