// The console bytes of the tool's fixed texts, as a test expects them in
// redirected output.
#pragma once

#include <string>

namespace vortalix::testing {

inline const std::string BANNER_BYTES =
    "\r\n"
    "Vortalix v1.3\r\n"
    "Utilidad de conversi\xA2n de imagenes DSK (Brelkin) a 720 (Raw File)\r\n"
    "Convierte imagenes de disquete DSK en imagenes raw de 720 KB\r\n"
    "\r\n";

inline const std::string USAGE_BYTES = "Uso:    VORTALIX  <filename.ext>\r\n";

// Redirected output counts 80 columns: 6 to 57 fill 79 of them.
inline const std::string PROGRESS_BYTES =
    " 6 % 10 % 13 % 16 % 20 % 23 % 27 % 30 % 33 % 37 % 40 % 44 % 47 % 50 % 54 % 57 %\r\n"
    " 61 % 64 % 67 % 71 % 74 % 77 % 81 % 84 % 88 % 91 % 94 % 98 % 100 %\r\n";

inline const std::string DONE_BYTES = "\r\nHecho =8-)\r\n";

// The whole redirected output of a conversion.
inline const std::string CONVERSION_BYTES = BANNER_BYTES + PROGRESS_BYTES + DONE_BYTES;

// The failure handler's messages.
inline const std::string NOT_FOUND = "Fichero no encontrado";
inline const std::string BAD_NAME = "Nombre de archivo incorrecto";
inline const std::string NO_MEMORY = "Memoria insuficiente para procesar el archivo";
inline const std::string FILE_ERROR = "Error de archivo";
inline const std::string DISK_FULL = "Espacio insuficiente en disco";
inline const std::string UNDOCUMENTED = "Error no documentado";

// The banner, then the handler's message on the line below it.
inline std::string failure_output(const std::string& message) {
  return BANNER_BYTES + message + "\r\n";
}

}  // namespace vortalix::testing
