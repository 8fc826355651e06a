#include <gtest/gtest.h>

#include <string>

#include "DirTrab.h"

namespace {

using quorix::FormataDirTrabCnf;
using quorix::LeDirTrabCnf;

TEST(DirTrabCnf, WritesTheFolderAndTheDriveOnTwoLines) {
  EXPECT_EQ(FormataDirTrabCnf({"C:\\Quorix\\Clientes", 'c'}), "C:\\Quorix\\Clientes\r\nc\r\n");
  EXPECT_EQ(FormataDirTrabCnf({"/home/tecnico/qrx", '/'}), "/home/tecnico/qrx\r\n/\r\n");
}

TEST(DirTrabCnf, LineTwoIsTheLowerCaseLetterOrTheRootWithoutLetters) {
  struct Caso {
    std::string raiz;
    char letra;
  };
  for (const Caso& caso : {Caso{"C:/", 'c'}, Caso{"d:\\", 'd'}, Caso{"Z:", 'z'}, Caso{"/", '/'},
                           Caso{"/media/pen", '/'}, Caso{"", '/'}, Caso{"1:/", '/'}}) {
    EXPECT_EQ(quorix::LetraDoDrive(caso.raiz), caso.letra) << caso.raiz;
  }
}

TEST(DirTrabCnf, ReadsLineOneWholeAndTheFirstCharacterOfLineTwo) {
  struct Caso {
    std::string texto;
    std::string pasta;
    char drive;
  };
  const Caso casos[] = {
      {"C:\\Quorix\\Clientes\r\nc\r\n", "C:\\Quorix\\Clientes", 'c'},
      {"D:\\\r\nDrive extra\r\n", "D:\\", 'D'},
      {"/home/tecnico/Meus arquivos\r\n/\r\n", "/home/tecnico/Meus arquivos", '/'},
      {"/srv/qrx\n/\n", "/srv/qrx", '/'},
      {"/srv/qrx\r\n", "/srv/qrx", 0},
      {"/srv/qrx", "/srv/qrx", 0},
      {"", "", 0},
      {"\r\nc\r\n", "", 'c'},
  };
  for (const Caso& caso : casos) {
    const quorix::TDirTrab lido = LeDirTrabCnf(caso.texto);
    EXPECT_EQ(lido.pasta, caso.pasta) << caso.texto;
    EXPECT_EQ(lido.drive, caso.drive) << caso.texto;
  }
}

}  // namespace
