// qkal-config: the configuration program of the KORVEN Q-KAL10/20 mice.
#include "app/Application.h"

int main(int argc, char** argv) { return qkal::app::runApplication(argc, argv); }
