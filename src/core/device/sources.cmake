# Register map of the sensor: registers, block layouts, commands, both directions.
target_sources(qor_core PRIVATE
  device/device_regs.h device/device_regs.cpp
)
# Serial port and Modbus RTU master.
target_sources(qor_core PRIVATE
  device/qeCOMProperties.h device/qeCOMProperties.cpp
  device/serial_port.h device/serial_port_posix.cpp
  device/serial_speed.h device/serial_speed_linux.cpp
  device/qeRS232.h device/qeRS232.cpp
  device/qeRS232_lang.h device/qeRS232_lang.cpp
  device/Modbus.h device/Modbus.cpp
  device/Modbus_lang.h device/Modbus_lang.cpp
)
target_include_directories(qor_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/device)
# Sensor module: the operations' command sequences, with its texts and the interfaces
# of its progress and password dialogs.
target_sources(qor_core PRIVATE
  device/sensor_dialogs.h
  device/sensor_unit.h device/sensor_unit.cpp
  device/sensor_unit_lang.h device/sensor_unit_lang.cpp
)
