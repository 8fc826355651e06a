// The system's reason for a failed file or port operation, in the words the
// tool shows next to it. The technician reads Portuguese; the C library's
// texts follow the process's locale, which on a workshop PC is often
// English or not set at all.
#pragma once

#include <string>
#include <system_error>

namespace vcl {

// The reason for the errno value `errnum`, in lower case so that it reads
// inside a sentence as well as on a line of its own ("arquivo ou pasta não
// existe"). The errors a file, a folder, a serial device or a network port
// give have a text of their own; any other keeps the system's text.
std::string RazaoDoSistema(int errnum);

// The same for an error of the standard library's file system calls. An
// error the system's category maps to an errno value reads as that value.
std::string RazaoDoSistema(const std::error_code& erro);

}  // namespace vcl
