#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

ScopedWorkDir::ScopedWorkDir() : m_previous(QDir::currentPath().toLocal8Bit()) {
    EXPECT_TRUE(m_dir.isValid());
    EXPECT_EQ(chdir(QFile::encodeName(m_dir.path()).constData()), 0);
}

ScopedWorkDir::~ScopedWorkDir() {
    if (chdir(m_previous.constData()) != 0) {
        ADD_FAILURE() << "could not restore the working directory";
    }
}

QByteArray readFileBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void writeFileBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}
