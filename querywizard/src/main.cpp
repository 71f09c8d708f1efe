// tvquery: the query wizard that lists the change requests whose versions
// lie between two configurations.
#include "query_app.h"

namespace {
tvquery::CTvqueryApp theApp;
}

int main(int argc, char** argv) { return ui::AfxWinMain(argc, argv); }
