<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>AdaptiveAppDialog</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>AppRouter</name>
    <message>
        <source>No route for location: %1</source>
        <translation>找不到此位置对应的页面：%1</translation>
    </message>
    <message>
        <source>Too many redirects: %1</source>
        <translation>重定向次数过多：%1</translation>
    </message>
</context>
<context>
    <name>CommandBase</name>
    <message>
        <source>Something went wrong. Please try again.</source>
        <translation>出错了，请重试。</translation>
    </message>
</context>
<context>
    <name>ImageCropperDialog</name>
    <message>
        <source>Free</source>
        <translation>自由</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>原始比例</translation>
    </message>
    <message>
        <source>Square</source>
        <translation>正方形</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>裁剪</translation>
    </message>
</context>
<context>
    <name>MainApp</name>
    <message>
        <source>Your session has expired. Please sign in again.</source>
        <translation>登录已过期，请重新登录</translation>
    </message>
</context>
<context>
    <name>PlaceholderScreen</name>
    <message>
        <source>This page is not available in this version yet.</source>
        <translation>此页面在当前版本中尚未开放。</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>登录</translation>
    </message>
</context>
<context>
    <name>ResumeSaveGateDialog</name>
    <message>
        <source>Your latest changes are not saved</source>
        <translation>最新修改还没有保存</translation>
    </message>
    <message>
        <source>Retry saving before analysis so the report includes your latest edits.</source>
        <translation>请先重试保存，再开始分析，避免报告遗漏刚才的修改。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Retry save</source>
        <translation>重试保存</translation>
    </message>
</context>
</TS>
