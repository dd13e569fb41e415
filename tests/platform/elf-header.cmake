# Checks that FILE is an ELF executable for 32-bit ARM with the hard-float ABI:
#   cmake -DFILE=<binary> -P elf-header.cmake
# The fields read are e_ident's class and data, e_type, e_machine and e_flags.

if(NOT EXISTS "${FILE}")
  message(FATAL_ERROR "no such file: ${FILE}")
endif()
file(READ "${FILE}" header LIMIT 52 HEX)

# Bytes are two hex digits each; multi-byte fields are little-endian.
function(field offset size out)
  math(EXPR start "${offset} * 2")
  math(EXPR len "${size} * 2")
  string(SUBSTRING "${header}" ${start} ${len} hex)
  set(value "")
  math(EXPR last "${size} - 1")
  foreach(i RANGE ${last})
    math(EXPR pos "(${last} - ${i}) * 2")
    string(SUBSTRING "${hex}" ${pos} 2 byte)
    string(APPEND value "${byte}")
  endforeach()
  math(EXPR value "0x${value}" OUTPUT_FORMAT DECIMAL)
  set(${out} ${value} PARENT_SCOPE)
endfunction()

string(SUBSTRING "${header}" 0 8 magic)
if(NOT magic STREQUAL "7f454c46")
  message(FATAL_ERROR "${FILE}: not an ELF file")
endif()
field(4 1 class)      # 1: 32-bit
field(5 1 data)       # 1: little-endian
field(16 2 type)      # 2: executable, 3: position-independent executable
field(18 2 machine)   # 40: ARM
field(36 4 flags)
math(EXPR eabi "(${flags} >> 24) & 0xFF")
math(EXPR hard_float "${flags} & 0x400")   # EF_ARM_ABI_FLOAT_HARD
math(EXPR flags_hex "${flags}" OUTPUT_FORMAT HEXADECIMAL)

set(problems "")
if(NOT class EQUAL 1)
  list(APPEND problems "class ${class}, not 32-bit")
endif()
if(NOT data EQUAL 1)
  list(APPEND problems "not little-endian")
endif()
if(NOT (type EQUAL 2 OR type EQUAL 3))
  list(APPEND problems "type ${type}, not an executable")
endif()
if(NOT machine EQUAL 40)
  list(APPEND problems "machine ${machine}, not ARM (40)")
endif()
if(NOT eabi EQUAL 5)
  list(APPEND problems "EABI version ${eabi}, not 5")
endif()
if(hard_float EQUAL 0)
  list(APPEND problems "flags ${flags_hex}: not the hard-float ABI")
endif()
if(problems)
  list(JOIN problems "; " text)
  message(FATAL_ERROR "${FILE}: ${text}")
endif()
message(STATUS "${FILE}: ELF 32-bit LSB, ARM, EABI5, hard-float (flags ${flags_hex}, type ${type})")
