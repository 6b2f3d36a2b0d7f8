// Pagrin, the document reader: Pagrin [PATH | /p PATH | /pt PATH PRINTER DRIVER PORT]
#include "reader/app/pagrin_app.h"

int main(int argc, char** argv) {
  CPagrinApp app;
  return app.Run(argc, argv);
}
