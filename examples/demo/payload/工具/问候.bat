@echo off
echo 你好，欢迎使用演示程序！
