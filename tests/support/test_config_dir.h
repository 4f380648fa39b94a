// Each window test runs on settings of its own, in a fresh temporary folder.
#pragma once

#include <QTemporaryDir>
#include <QtGlobal>

class TTestConfigDir {
public:
  TTestConfigDir() { qputenv("QOR_CONFIG_DIR", FDir.path().toLocal8Bit()); }
  QString Path() const { return FDir.path(); }
  QString SettingsFile() const { return FDir.filePath(QStringLiteral("Utility.reg")); }

private:
  QTemporaryDir FDir;
};
