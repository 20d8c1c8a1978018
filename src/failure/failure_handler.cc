#include "failure/failure_handler.h"

#include <array>
#include <utility>

#include "failure/alert_tone.h"
#include "failure/failure_dispatch.h"
#include "run/run.h"

namespace vortalix {

namespace {
constexpr std::string_view BAD_NAME = "Nombre de archivo incorrecto";
constexpr std::string_view NO_MEMORY = "Memoria insuficiente para procesar el archivo";

constexpr std::array<std::pair<ErrorNumber, std::string_view>, 8> MESSAGES{{
    {error::file_not_found, "Fichero no encontrado"},
    {error::bad_file_name_or_number, BAD_NAME},
    {error::out_of_memory, NO_MEMORY},
    {error::out_of_string_space, NO_MEMORY},
    {error::bad_file_mode, "Error de archivo"},
    {error::file_already_open, BAD_NAME},
    {error::disk_full, "Espacio insuficiente en disco"},
    {error::bad_file_name, BAD_NAME},
}};
}  // namespace

std::string_view failure_message(ErrorNumber number) {
  for (const auto& [known, message] : MESSAGES)
    if (known == number) return message;
  return "Error no documentado";
}

void failure_handler(Run& run) {
  sound_alert_tone(run.platform.tone);
  // Wherever the cursor is: behind the percentage when the conversion was
  // under way, at the start of the line below the banner before that.
  run.console.write_line(failure_message(current_error_number(run)));
}

}  // namespace vortalix
