# SPDX-License-Identifier: GPL-3.0-or-later
# Two roles in one file. Included from game/CMakeLists.txt it adds the compiled-in puzzle bank to
# sorvika_game; run with `cmake -P` it turns the bank file into that C++ source, refusing any
# file that is not 502 lines of 81 digits, each ending in a line end.
if(CMAKE_SCRIPT_MODE_FILE)
    file(READ "${BANK_TEXT}" text)
    # A checkout that turned LF into CRLF still builds the same bank.
    string(REPLACE "\r\n" "\n" text "${text}")
    string(LENGTH "${text}" size)
    if(NOT size EQUAL 41164)
        message(FATAL_ERROR "${BANK_TEXT}: ${size} bytes, expected 502 lines of 81 digits and LF (41164 bytes)")
    endif()
    set(body "")
    set(offset 0)
    foreach(i RANGE 501)
        string(SUBSTRING "${text}" ${offset} 82 line)
        if(NOT line MATCHES "^[0-9]+\n$")
            message(FATAL_ERROR "${BANK_TEXT}: line ${i} is not 81 digits followed by LF")
        endif()
        string(STRIP "${line}" digits)
        string(APPEND body "    \"${digits}\",\n")
        math(EXPR offset "${offset} + 82")
    endforeach()
    file(WRITE "${BANK_SOURCE}"
        "// Generated from resources/puzzles.txt by game/PuzzleBank.cmake; edit the text file instead.\n"
        "#include \"game/PuzzleBank.h\"\n\n"
        "namespace game {\n\n"
        "extern const char kBankLines[kBankSize][82];\n"
        "const char kBankLines[kBankSize][82] = {\n${body}};\n\n"
        "} // namespace game\n")
    return()
endif()

set(bank_text ${CMAKE_CURRENT_SOURCE_DIR}/../resources/puzzles.txt)
set(bank_source ${CMAKE_CURRENT_BINARY_DIR}/PuzzleBankData.cpp)
add_custom_command(
    OUTPUT ${bank_source}
    COMMAND ${CMAKE_COMMAND} -DBANK_TEXT=${bank_text} -DBANK_SOURCE=${bank_source} -P ${CMAKE_CURRENT_LIST_FILE}
    DEPENDS ${bank_text} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Compiling the puzzle bank into the game"
    VERBATIM)
target_sources(sorvika_game PRIVATE ${bank_source})
